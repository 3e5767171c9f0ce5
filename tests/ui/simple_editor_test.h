#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Receives the links that an editor asks the desktop to open (installed with
// QDesktopServices::setUrlHandler, which calls a slot by name).
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};
