#pragma once
// The key of the older reversible password form (EncodePassword of the general helpers): a 7-bit
// installation setting that older files and rows were written with. It is read from the file
// "yufOlderPassword.key" (a decimal number 0..127) in the password key folder of the stored-
// password form, or set by the program start; 0 when neither gives one.

#include <QString>

namespace yuf {

inline constexpr char cOlderPasswordKeyFileName[] = "yufOlderPassword.key";

// The key in use (read from the key file on first use).
int OlderPasswordKey();
// Sets the key for the whole process (only the low 7 bits count); a negative value forgets it, so
// the next use reads the key file again.
void SetOlderPasswordKey(int key);

// The text in the older form and back (the same transformation both ways, for 7-bit text).
QString OlderPasswordForm(const QString& text);

} // namespace yuf
