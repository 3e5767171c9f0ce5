#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

// The red banner laid over the bottom of the main window while an error line
// is shown. Only the last error is shown; the close button hides it.
class ErrorBanner : public QWidget
{
    Q_OBJECT
public:
    explicit ErrorBanner(QWidget *parent = nullptr);

    void showMessage(const QString &line);
    QString message() const;
    void _closeErrorView();
    QToolButton *closeButton() const { return _close; }

private:
    QLabel *_text = nullptr;
    QToolButton *_close = nullptr;
};
