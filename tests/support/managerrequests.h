#ifndef MANAGERREQUESTS_H
#define MANAGERREQUESTS_H

#include "cmodulemanager.h"
#include "qhttpclient.h"

// The manager's login and venue-data requests still running.
inline int runningVenueRequests(const CModuleManager* pManager)
{
    int nRunning = 0;
    for (const QHttpClient* pClient : pManager->findChildren<QHttpClient*>()) {
        if (pClient->tag() == CModuleManager::KindCloudData)
            ++nRunning;
    }
    return nRunning;
}

// Every login and venue-data request of the manager has been answered.
inline bool venueDataAnswered(const CModuleManager* pManager)
{
    return runningVenueRequests(pManager) == 0;
}

#endif
