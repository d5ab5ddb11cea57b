/*
 * Hands any parent to QObject, which then deletes this object with it.
 */
#include "qhttpquery.h"

QHttpQuery::QHttpQuery(QObject* parent)
    : QObject(parent)
{
}

QHttpQuery::~QHttpQuery() = default;
