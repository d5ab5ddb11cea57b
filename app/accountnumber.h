#ifndef ACCOUNTNUMBER_H
#define ACCOUNTNUMBER_H

#include <QString>

// A set-top box's cloud account from its hardware address, in place: a text of 17
// characters with exactly five ':' that is a MAC address ("04:BC:87:2E:79:60") becomes
// its nine-digit account, the all-zero address becomes "". Any other text, an account that
// is already numeric among them, is left unchanged.
void macToAccount(QString& strMac);

#endif
