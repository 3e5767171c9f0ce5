#pragma once

#include <QString>

namespace bench {

// A deterministic note of about 100,000 characters in the stored rich-text
// form, with every kind of formatting the editor's toolbar offers.
QString longNote();

} // namespace bench
