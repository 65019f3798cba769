#include "profile/CheckWeaponBuyed.h"
