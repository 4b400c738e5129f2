// Binding the template and logical-parameter rows of the catalogue dialogs to their variables.
#pragma once

#include "database/CDBDevVarDescr.h"
#include "database/CDBRowList.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace catalogue {

// Each row becomes an `Item` bound to the variable whose id is its DEVVAR_ID (none when there is no such
// variable), in row order.
template <typename Item, typename Row, typename Variables>
std::vector<Item> BindToVariables(const CDBRowList<Row>& rows, const Variables& variables)
{
    std::unordered_map<std::int32_t, const CDBDevVarDescr*> byId;
    for (const CDBDevVarDescr& variable : variables)
        byId.emplace(variable.m_id, &variable);
    std::vector<Item> items;
    for (const Row& row : rows) {
        Item item(row);
        const auto found = byId.find(row.m_devVarId);
        if (found != byId.end())
            item.SetVariable(*found->second);
        items.push_back(item);
    }
    return items;
}

}  // namespace catalogue
