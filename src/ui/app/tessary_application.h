#pragma once

#include <QApplication>

// The program's QApplication. Its notify() is the last line of the error
// boundary: an exception that escaped a guarded slot or handler is logged at
// error level (the banner shows it) instead of unwinding through Qt.
class TessaryApplication : public QApplication
{
    Q_OBJECT
public:
    TessaryApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
