#include "profile/WeaponBoughtFlag.h"
