#pragma once

#include "records/ks_record.h"

#include <vector>

// One task item of a project, stored inside the project's JSON. The tasks the
// views show are "ProjectTask" links to Task records, not these.
struct ProjectTask
{
    // A fresh id, not complete, due now, not a priority.
    ProjectTask();

    QString id;
    bool isComplete = false;
    QString name;
    // Milliseconds since the epoch.
    qint64 dueDate = 0;
    bool isPriority = false;

    Json toMap() const;
    // Every key is required. Throws TypeError (RangeError for an integer too large).
    static ProjectTask fromMap(const Json &object);

    bool operator==(const ProjectTask &other) const = default;
};

// A project. Its members, meetings and tasks are links, not properties.
class Project : public KSRecord
{
    Q_OBJECT
public:
    Project();
    ~Project() override;

    // The projects frame lists projects by this; no view changes it.
    bool completed() const { return _completed; }
    const QString &description() const { return _description; }
    // No view shows these; they are carried through reads and writes.
    const std::vector<ProjectTask> &projectTasks() const { return _projectTasks; }

    void setCompleted(bool completed);
    void setDescription(const QString &description);
    void setProjectTasks(std::vector<ProjectTask> projectTasks);

    QString toJson() const override;
    void fromJson(const QString &text) override;
    QString className() const override { return QStringLiteral("Project"); }

protected:
    bool storable() const override { return true; }

private:
    bool _completed = false;
    QString _description;
    std::vector<ProjectTask> _projectTasks;
};
