/*
 * Shows a centred title label as the central widget of a 1280x800 window at 100, 100.
 */
#include "main_window.h"

#include <QLabel>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    auto *label = new QLabel(tr("Tessary"), this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(1280, 800);
    move(100, 100);
}
