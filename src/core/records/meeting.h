#pragma once

#include "records/ks_record.h"

#include <vector>

// One action item of a meeting, stored inside the meeting's JSON.
struct ActionItem
{
    // A fresh id, not complete, due now, not a priority.
    ActionItem();

    QString id;
    bool isComplete = false;
    QString actionName;
    // Milliseconds since the epoch.
    qint64 dueDate = 0;
    bool isPriority = false;

    Json toMap() const;
    // Every key is required. Throws TypeError (RangeError for an integer too large).
    static ActionItem fromMap(const Json &object);

    bool operator==(const ActionItem &other) const = default;
};

// A meeting. Its attendees, project and tasks are links, not properties.
class Meeting : public KSRecord
{
    Q_OBJECT
public:
    Meeting();
    ~Meeting() override;

    const QString &description() const { return _description; }
    const QString &agenda() const { return _agenda; }
    // No view shows these; they are carried through reads and writes.
    const std::vector<ActionItem> &actionItems() const { return _actionItems; }

    void setDescription(const QString &description);
    void setAgenda(const QString &agenda);
    void setActionItems(std::vector<ActionItem> actionItems);

    QString toJson() const override;
    void fromJson(const QString &text) override;
    QString className() const override { return QStringLiteral("Meeting"); }

protected:
    bool storable() const override { return true; }

private:
    QString _description;
    QString _agenda;
    std::vector<ActionItem> _actionItems;
};
