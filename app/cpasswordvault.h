#ifndef CPASSWORDVAULT_H
#define CPASSWORDVAULT_H

#include <QByteArray>
#include <QString>

// Protects the stored password with libsodium's secretbox under a random per-user key kept
// in $XDG_CONFIG_HOME/Zentrovia/key (mode 0600). Protected text: "enc1:" + base64(nonce |
// ciphertext).
class CPasswordVault
{
public:
    // The protected form; "" for an empty password, and "" when no key can be kept (a
    // password is never written in the clear).
    static QString protect(const QString& strPassword);
    // A text without the prefix is a plain password from an older version; a protected text
    // that does not decrypt reads as "".
    static QString unprotect(const QString& strStored);

    static bool isProtected(const QString& strStored);
    static QString keyFilePath();

private:
    static QByteArray loadOrCreateKey();
};

#endif
