// The rights model as the rights manager holds it, and its load from the database.
#pragma once

#include "users/CUser.h"
#include "users/CUsergroup.h"

#include <list>
#include <memory>

class CKelvaroApp;
class QWidget;

// Owned model objects in load order. Users and groups unlink each other when either goes, so the two lists may
// be emptied in any order.
using CUserList = std::list<std::unique_ptr<CUser>>;
using CUsergroupList = std::list<std::unique_ptr<CUsergroup>>;

// Empties both lists, then reads the groups, the users, each group's own grants and each user's own grants and
// groups, linking the memberships. True when everything was read. The first failed read shows its error box over
// `parent`, writes an ERROR line, runs the application's reporter without a retest and returns false; what was
// read before it stays in the lists. Actions that need no grant are never listed; a membership naming a group that
// was not loaded is skipped.
bool LoadRightsModel(CKelvaroApp& application, QWidget* parent, CUserList& users, CUsergroupList& groups);
