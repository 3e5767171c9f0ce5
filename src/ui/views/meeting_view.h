#pragma once

#include "views/record_view.h"

#include <memory>

class Meeting;

// The card of a meeting.
class MeetingView : public RecordView
{
    Q_OBJECT
public:
    MeetingView(bool expanded, std::shared_ptr<Meeting> meeting, QWidget *parent = nullptr);

    const std::shared_ptr<Meeting> &meeting() const { return _meeting; }

protected:
    QWidget *buildContent() override;

private:
    std::shared_ptr<Meeting> _meeting;
};
