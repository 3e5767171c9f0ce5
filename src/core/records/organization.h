#pragma once

#include "records/ks_record.h"

// An organisation. Its members, parent and children are links, not properties.
class Organization : public KSRecord
{
    Q_OBJECT
public:
    Organization();
    ~Organization() override;

    const QString &description() const { return _description; }
    void setDescription(const QString &description);

    QString toJson() const override;
    void fromJson(const QString &text) override;
    QString className() const override { return QStringLiteral("Organization"); }

protected:
    bool storable() const override { return true; }

private:
    QString _description;
};
