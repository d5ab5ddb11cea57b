/*
 * Derives an account number from a hardware address by arithmetic alone. macToAccount() checks the
 * shape, upper-cases the text and has readMac() decode it into six bytes. The prefix then picks
 * the leading digit and an offset, and the last three bytes supply the rest.
 */
#include "accountnumber.h"

#include "ktvutils.h"

#include <cstdio>
#include <cstring>

namespace {

struct AccountPrefix
{
    const char* pszMacPrefix;
    char cDigit;
    // Added to the last three bytes, at most 16777215. Offsets under one digit lie at least
    // 20000000 apart, so their ranges never overlap, and the largest sum, 96777215, still has
    // eight digits.
    unsigned nOffset;
};

// Searched in order: the two four-byte prefixes come before the three-byte one they share.
const AccountPrefix kPrefixes[] = {
    {"24:59:0B", '6', 0},
    {"04:BC:87:2E", '6', 20000000},
    {"04:BC:87:2F", '6', 60000000},
    {"F0:F6:44", '7', 0},
    {"04:BC:87", '8', 0},
    {"00:76:33", '8', 20000000},
    {"00:76:31", '8', 40000000},
    {"00:76:30", '8', 60000000},
    {"00:76:32", '8', 80000000},
};

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Six pairs of hex digits separated by ':'; anything else that merely has the length and the
// colons is no hardware address and has no account.
bool readMac(const QString& strUpper, unsigned char bytes[6])
{
    // Checked again because toUpper() can lengthen a text, for example "ß" to "SS".
    if (strUpper.length() != 17)
        return false;
    for (int i = 0; i < 6; ++i) {
        const int nHigh = hexValue(strUpper.at(i * 3));
        const int nLow = hexValue(strUpper.at(i * 3 + 1));
        if (nHigh < 0 || nLow < 0 || (i < 5 && strUpper.at(i * 3 + 2) != QLatin1Char(':')))
            return false;
        bytes[i] = static_cast<unsigned char>(nHigh * 16 + nLow);
    }
    return true;
}

} // namespace

void macToAccount(QString& strMac)
{
    if (strMac.length() != 17 || strMac.count(QLatin1Char(':')) != 5)
        return;
    const QString strUpper = strMac.toUpper();
    unsigned char bytes[6];
    if (!readMac(strUpper, bytes))
        return;
    if (strUpper == QLatin1String("00:00:00:00:00:00")) {
        strMac.clear();
        return;
    }

    const QByteArray mac = strUpper.toLatin1();
    // An address that matches no prefix keeps digit 9 and offset 0.
    char cDigit = '9';
    unsigned nOffset = 0;
    for (const AccountPrefix& prefix : kPrefixes) {
        if (zqKtv::strncaseCompareAscii(mac.constData(), prefix.pszMacPrefix,
                                        int(std::strlen(prefix.pszMacPrefix)))
            == 0) {
            cDigit = prefix.cDigit;
            nOffset = prefix.nOffset;
            break;
        }
    }
    // 04:BC:87:2E:79:60 gives 46 * 65536 + 121 * 256 + 96 = 3045728; digit 6 and offset 20000000
    // make it "623045728".
    const unsigned d = unsigned(bytes[3]) * 65536 + unsigned(bytes[4]) * 256 + bytes[5];
    char szAccount[16];
    std::snprintf(szAccount, sizeof szAccount, "%c%.8u", cDigit, d + nOffset);
    strMac = QString::fromLatin1(szAccount);
}
