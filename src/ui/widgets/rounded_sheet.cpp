/*
 * Turns a dialog into a frameless sheet whose shape and backdrop are kept up by a SheetKeeper that
 * the dialog owns. The keeper filters the dialog's own events: each resize recuts a rounded mask
 * from the dialog's rect, a show puts a Scrim over the parent's window unless one is already
 * there, and a hide deletes that scrim.
 */
#include "widgets/rounded_sheet.h"

#include "widgets/scrim.h"

#include <QDialog>
#include <QEvent>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>

namespace {

// Keeps the dialog's mask and the scrim in step with the dialog.
class SheetKeeper : public QObject
{
public:
    SheetKeeper(QDialog *dialog, int radius) : QObject(dialog), _dialog(dialog), _radius(radius)
    {
        dialog->installEventFilter(this);
    }
    ~SheetKeeper() override { delete _scrim; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != _dialog)
            return false;
        switch (event->type()) {
        case QEvent::Resize: {
            QPainterPath path;
            path.addRoundedRect(QRectF(_dialog->rect()), _radius, _radius);
            _dialog->setMask(QRegion(path.toFillPolygon().toPolygon()));
            break;
        }
        case QEvent::Show:
            if (!_scrim && _dialog->parentWidget()) {
                // It only paints: input to that window is already held
                // back by the dialog's modality.
                _scrim = new Scrim(_dialog->parentWidget()->window());
                _scrim->setObjectName(QStringLiteral("SheetScrim"));
                _scrim->setAttribute(Qt::WA_TransparentForMouseEvents);
                _scrim->show();
                _scrim->raise();
            }
            break;
        case QEvent::Hide:
            delete _scrim;
            break;
        default:
            break;
        }
        return false;
    }

private:
    QDialog *_dialog;
    int _radius;
    // A QPointer, so it reads null once the Hide case deletes the scrim, the next Show builds a
    // new one, and the destructor's delete of null does nothing.
    QPointer<Scrim> _scrim;
};

} // namespace

void makeRoundedSheet(QDialog *dialog, int radius)
{
    dialog->setWindowFlag(Qt::FramelessWindowHint, true);
    // The keeper's parent is the dialog, so it is deleted along with it.
    new SheetKeeper(dialog, radius);
}
