#ifndef QHTTPQUERY_H
#define QHTTPQUERY_H

#include <QObject>

// Kept for callers that still name it; it carries nothing.
class QHttpQuery : public QObject
{
    Q_OBJECT

public:
    explicit QHttpQuery(QObject* parent = nullptr);
    ~QHttpQuery() override;
};

#endif
