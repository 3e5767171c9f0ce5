#pragma once

// Every record made and every log line converts a time to local time. With
// TZ unset, the C library checks /etc/localtime again on each conversion,
// which costs a file-system call per record and per log line. Pointing TZ at
// that same file keeps the same zone and reads it once. Call at the start of
// main(), before any thread starts; does nothing when TZ is already set.
void pinLocalTimeZone();
