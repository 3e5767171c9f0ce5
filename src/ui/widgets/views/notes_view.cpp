#include "widgets/views/notes_view.h"

#include "app/theme_follower.h"
#include "util/guard.h"
#include "widgets/editor/simple_editor.h"

#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString loggerName = QStringLiteral("NotesView");

} // namespace

NotesView::NotesView(const QString &notes, OnChanged onChanged, const QString &id, QWidget *parent)
    : QWidget(parent), _notes(notes), _onChanged(std::move(onChanged)), _id(id)
{
    setObjectName(QStringLiteral("NotesView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);

    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("NotesCard"));
    // The application's style sheet gives cards the theme's card colour
    // and rounded corners.
    card->setProperty("card", true);
    useThemeStyle(card);
    _card = card;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    _title = new QLabel(tr("Notes"), card);
    _title->setObjectName(QStringLiteral("NotesTitle"));
    QFont font = _title->font();
    font.setPointSize(18);
    font.setBold(true);
    _title->setFont(font);
    column->addWidget(_title);

    _editor = new SimpleEditor(card);
    _editor->setKey(_id);
    _editor->setFixedHeight(editorHeight);
    column->addWidget(_editor);

    outer->addWidget(card);
    outer->addStretch(1);

    _editor->addChangeListener([this](const QString &json) { _changeListener(json); });
    // Not live yet, so this loads nothing; the first show does.
    _editor->updateEditorState(_notes);
}

void NotesView::_changeListener(const QString &json)
{
    _notes = json;
    if (_onChanged)
        _onChanged(json);
}

void NotesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_shownOnce)
        return;
    _shownOnce = true;
    // Once the frame with the editor in it has been drawn, the editor is
    // live and loads the text.
    QTimer::singleShot(0, this, guard(loggerName, [this] { _editor->updateEditorState(_notes); }));
}
