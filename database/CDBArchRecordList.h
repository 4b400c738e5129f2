// CDBArchRecordList: a list of archived values.
#pragma once

#include "database/CDBArchRecord.h"
#include "database/CDBRowList.h"

class CDBArchRecordList : public CDBRowList<CDBArchRecord>
{
};
