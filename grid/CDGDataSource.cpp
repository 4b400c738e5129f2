// Base answers of a grid data source.
#include "grid/CDGDataSource.h"

#include <QString>

// Without an override no cell is stored, so the -1 tells callers this source can neither supply
// nor merge a cell.
int CDGDataSource::GetCell(int, std::int32_t, CDGCell*)
{
    return -1;
}

int CDGDataSource::SetCell(int, std::int32_t, CDGCell*)
{
    return -1;
}

int CDGDataSource::OnRowsRequested(std::int32_t, std::int32_t, std::int32_t*)
{
    return -1;
}

void CDGDataSource::OnRowChange(std::int32_t, std::int32_t) {}

void CDGDataSource::OnColumnChange(int, int) {}

int CDGDataSource::OnCanMove(int, std::int32_t, int, std::int32_t)
{
    return 1;
}

int CDGDataSource::OnEditStart(int, std::int32_t, QWidget**)
{
    return 1;
}

// Returning 1 lets CDGEditBase::Verify pass the key on to the control's own check, while a 0 would
// swallow the character there.
int CDGDataSource::OnEditVerify(int, std::int32_t, QWidget*, unsigned*)
{
    return 1;
}

int CDGDataSource::OnEditFinish(int, std::int32_t, QWidget*, const QString&, bool)
{
    return 1;
}

int CDGDataSource::OnEditContinue(int, std::int32_t, int*, std::int32_t*)
{
    return 1;
}

int CDGDataSource::GetPrevNonBlankColumn(int*, std::int32_t)
{
    return -1;
}
