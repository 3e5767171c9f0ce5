#pragma once

#include "records/ks_record.h"
#include "util/iso_time.h"

#include <optional>

// A task: done or not, due and completion dates, priority, estimate, notes.
// Its owner, project and meeting are links, not properties.
class Task : public KSRecord
{
    Q_OBJECT
public:
    Task();
    ~Task() override;

    bool completed() const { return _completed; }
    const std::optional<IsoDateTime> &dueDate() const { return _dueDate; }
    int priority() const { return _priority; }
    const std::optional<IsoDateTime> &completedDate() const { return _completedDate; }
    // Days; 0 means not set.
    int estimatedDurationDays() const { return _estimatedDurationDays; }
    const QString &description() const { return _description; }

    void setCompleted(bool completed);
    // An invalid date-time counts as none.
    void setDueDate(std::optional<IsoDateTime> dueDate);
    void setPriority(int priority);
    // An invalid date-time counts as none.
    void setCompletedDate(std::optional<IsoDateTime> completedDate);
    void setEstimatedDurationDays(int days);
    void setDescription(const QString &description);

    QString toJson() const override;
    void fromJson(const QString &text) override;
    QString className() const override { return QStringLiteral("Task"); }

    static constexpr int DefaultPriority = 3;

protected:
    bool storable() const override { return true; }

private:
    bool _completed = false;
    std::optional<IsoDateTime> _dueDate;
    int _priority = DefaultPriority;
    std::optional<IsoDateTime> _completedDate;
    int _estimatedDurationDays = 0;
    QString _description;
};
