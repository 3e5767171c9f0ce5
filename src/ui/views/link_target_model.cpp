/*
 * Lists record ids for a view and reads each row's title, type and found flag from the store's
 * index only when a view asks for it, keeping the answers in a per-row cache. setTargets swaps the
 * ids and empties the cache inside a model reset; setShowIcons refreshes only the icon role. A row
 * whose id has no index record keeps a default-built entry and shows no icon.
 */
#include "views/link_target_model.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"
#include "records/index_record.h"
#include "store/store.h"
#include "widgets/record_list.h"

#include <QIcon>

LinkTargetModel::LinkTargetModel(QObject *parent) : QAbstractListModel(parent) {}

void LinkTargetModel::setTargets(QStringList ids)
{
    // The cache is keyed by row, so it is emptied together with the new ids.
    beginResetModel();
    _ids = std::move(ids);
    _targets.clear();
    endResetModel();
}

QString LinkTargetModel::targetId(int row) const
{
    // Out-of-range rows, such as -1, give an empty string.
    return row >= 0 && row < _ids.size() ? _ids[row] : QString();
}

void LinkTargetModel::setShowIcons(bool show)
{
    if (_showIcons == show)
        return;
    _showIcons = show;
    // Only the icon role is named, so views need not ask for titles again.
    if (!_ids.isEmpty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(_ids.size()) - 1), {Qt::DecorationRole});
}

int LinkTargetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_ids.size());
}

const LinkTargetModel::Target &LinkTargetModel::_target(int row) const
{
    auto it = _targets.constFind(row);
    if (it != _targets.constEnd())
        return *it;
    // The rows seen while scrolling through a long list would pile up; the
    // ones on screen are looked up again after a clear, which is cheap.
    if (_targets.size() > 4096)
        _targets.clear();
    Target target;
    // Counts store reads, one per cache miss.
    ++_lookups;
    try {
        if (std::shared_ptr<IndexRecord> found = AppState::instance().store().getIndexRecord(_ids[row]))
            target = {true, found->title(), found->type()};
    } catch (const std::exception &e) {
        // Painting must go on; the row stays empty.
        getLogger(QStringLiteral("RecordView")).error(QString::fromUtf8(e.what()));
    }
    // Returns a reference into the cache, not to the local.
    return *_targets.insert(row, target);
}

QVariant LinkTargetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _ids.size())
        return {};
    const int row = index.row();
    switch (role) {
    case IdRole:
        return _ids[row];
    case Qt::DisplayRole:
        return _target(row).title;
    case TypeRole:
        return _target(row).type;
    case FoundRole:
        return _target(row).found;
    case Qt::DecorationRole: {
        // Checked before _target, so hidden icons cost no store read.
        if (!_showIcons)
            return {};
        const Target &target = _target(row);
        if (!target.found)
            return {};
        // The theme is read on each request, so icons follow its current colour.
        const QColor color = iconColorFor(themeData(AppState::instance().themeName()));
        return materialIcon(recordTypeGlyph(target.type), color, 20);
    }
    default:
        return {};
    }
}
