#pragma once

#include "records/ks_record.h"

// A free-form note: a title and a rich-text document.
class Note : public KSRecord
{
    Q_OBJECT
public:
    Note();
    ~Note() override;

    QString toJson() const override;
    void fromJson(const QString &text) override;
    QString className() const override { return QStringLiteral("Note"); }

protected:
    bool storable() const override { return true; }

private:
};
