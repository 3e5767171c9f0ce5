#include "views/meeting_view.h"

#include "app/icons.h"
#include "records/meeting.h"

MeetingView::MeetingView(bool expanded, std::shared_ptr<Meeting> meeting, QWidget *parent)
    : RecordView(expanded, Icons::meetingRoom, QStringLiteral("Meeting"), parent),
      _meeting(std::move(meeting))
{
    setRecord(_meeting);
    setTitleEditable(true);
}

QWidget *MeetingView::buildContent()
{
    return pendingEditorContent(typeLabel());
}
