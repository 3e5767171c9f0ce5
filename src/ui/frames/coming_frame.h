#pragma once

#include <QWidget>

// A rail destination whose screen has not been built yet: its title and a
// line saying that it is coming.
class ComingFrame : public QWidget
{
    Q_OBJECT
public:
    explicit ComingFrame(const QString &title, QWidget *parent = nullptr);
};
