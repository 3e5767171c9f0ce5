#pragma once

#include "records/ks_record.h"

#include <memory>
#include <optional>

// A record's common fields as the index holds them. Query results carry no
// links; copies made by fromRecord share the original's link objects so the
// index can write them.
class IndexRecord : public KSRecord
{
    Q_OBJECT
public:
    IndexRecord() = default;
    explicit IndexRecord(Unset unset) : KSRecord(unset) {}

    // The row of a record's JSON text given as UTF-8, read quickly; null when
    // the text is not a plain, complete record (a "\u" escape, a key given
    // twice, a number that is not a plain integer, a missing common field,
    // anything malformed). fromJson then reads such a text with the same
    // result as for any other, or refuses it.
    static std::shared_ptr<IndexRecord> fromPlainJson(const char *data, qsizetype size);

    // A copy of any record's common fields that never schedules a save. An
    // empty title becomes "Untitled", so index rows always have one.
    static std::shared_ptr<IndexRecord> fromRecord(const KSRecord &record);

    // Fills the common fields from a record JSON text (any record type).
    void fromJson(const QString &text) override;
    // The compact JSON text of the common fields.
    QString toJson() const override;

    QString className() const override { return QStringLiteral("IndexRecord"); }

    // Whether a task or project is completed; nothing for the other types.
    // The lists of open and completed records filter on it in the index.
    const std::optional<bool> &completed() const { return _completed; }
    void assignCompleted(std::optional<bool> completed) { _completed = completed; }

    // The words of the record apart from its title (fulltext::bodyOfRecord),
    // for the full-text index; nothing when the row does not carry them (a
    // row read from the index), and the index keeps what it had.
    const std::optional<QString> &fullText() const { return _fullText; }
    void assignFullText(std::optional<QString> text) { _fullText = std::move(text); }

protected:
    bool storable() const override { return false; }

private:
    std::optional<bool> _completed;
    std::optional<QString> _fullText;
};

using IndexRecordPtr = std::shared_ptr<IndexRecord>;
