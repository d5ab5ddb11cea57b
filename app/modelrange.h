#ifndef MODELRANGE_H
#define MODELRANGE_H

#include <QString>

#include <vector>

// Accounts from accountFrom to accountTo (inclusive) belong to boxes of one model.
struct ModelRange
{
    quint32 accountFrom = 0;
    quint32 accountTo = 0;
    QString model; // the model's short name
};

// Empties vecModelRange and fills the known ranges, their bounds derived from the boxes'
// hardware addresses as their accounts are.
void initModelRanges(std::vector<ModelRange>& vecModelRange);
// The model of the first range that holds nAccount, else "".
QString modelByAccount(const std::vector<ModelRange>& vecModelRange, unsigned nAccount);

#endif
