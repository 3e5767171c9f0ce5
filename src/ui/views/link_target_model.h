#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QStringList>

// The targets of a record's links as list rows, for lists that may hold any
// number of them. Only the ids are kept; a row's title and type are asked of
// the index when the view first draws that row, so a list of a hundred
// thousand links costs a hundred thousand ids and a screenful of queries.
// A target the index does not know gives an empty row.
class LinkTargetModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, TypeRole, FoundRole };

    explicit LinkTargetModel(QObject *parent = nullptr);

    void setTargets(QStringList ids);
    QString targetId(int row) const;
    // Whether rows show their type's glyph.
    void setShowIcons(bool show);
    // How many rows have been looked up in the index so far.
    int lookedUp() const { return _lookups; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Target
    {
        bool found = false;
        QString title;
        QString type;
    };
    const Target &_target(int row) const;

    QStringList _ids;
    bool _showIcons = false;
    // Rows already looked up; only rows that were drawn are here.
    mutable QHash<int, Target> _targets;
    mutable int _lookups = 0;
};
