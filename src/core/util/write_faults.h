#pragma once

#include <QtGlobal>

// A budget of bytes that the program's own file writes may still put on disk,
// so that tests can stop a save part-way, after any write call or in the
// middle of one, the way a full disk or a kill would. Without a budget (the
// default, and always in the program) every write goes through whole.
//
// The record file and the whole-file writer charge every write to the budget.
// Replacing a file by renaming a temporary one over it costs one byte.
namespace WriteFaults {

// Sets the budget; a negative value removes it.
void setBudget(qint64 bytes);
// The bytes left, or a negative value when there is no budget.
qint64 budget();
// How many of size bytes may be written now, charged to the budget. Fewer
// than size means the write stops there and the caller must fail.
qint64 take(qint64 size);

// Sets a budget for a scope and removes it at the end.
class Scope
{
public:
    explicit Scope(qint64 bytes) { setBudget(bytes); }
    ~Scope() { setBudget(-1); }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
};

} // namespace WriteFaults
