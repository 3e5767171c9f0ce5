#pragma once

#include <QWidget>

class QLabel;

// A tab whose content has not been written yet: its title and a line
// saying that it is coming.
class ComingTab : public QWidget
{
    Q_OBJECT
public:
    explicit ComingTab(const QString &title, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return _title; }
    QLabel *line() const { return _line; }

private:
    QLabel *_title = nullptr;
    QLabel *_line = nullptr;
};
