#include "bench_common.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace bench {

QString scratchDir(const QString &name)
{
    static std::unique_ptr<QTemporaryDir> root = std::make_unique<QTemporaryDir>();
    QString path = root->path() + QStringLiteral("/") + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

} // namespace bench
