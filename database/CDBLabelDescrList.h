// CDBLabelDescrList: a list of labels.
#pragma once

#include "database/CDBLabelDescr.h"
#include "database/CDBRowList.h"

class CDBLabelDescrList : public CDBRowList<CDBLabelDescr>
{
};
