#pragma once
// The protected form of passwords inside connection strings kept in ini files: AES-256-GCM under
// the installation's password key (the key file of the stored-password form), a fresh 12-byte
// nonce per value, written as Base64 of nonce, cipher text and tag. The whole password is
// enciphered and a changed or foreign value is detected by the tag.

#include <QString>

namespace yuf {

// The protected form of a password. Raises EyufPasswordKey when no installation key can be had.
QString ProtectIniPassword(const QString& plain);
// The password of a protected form; empty when it is malformed or was written under another key.
QString UnprotectIniPassword(const QString& stored);

// Makes ProtectIniPassword / UnprotectIniPassword the process-wide protection of connection-string
// passwords in ini files (ProtectConnectionStringPassword of the database layer). Idempotent.
void InstallIniPasswordProtection();

} // namespace yuf
