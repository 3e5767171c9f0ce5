#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace testsupport {

// Receives what the program asks the desktop to open, once installed with
// QDesktopServices::setUrlHandler(scheme, catcher, "open").
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace testsupport
