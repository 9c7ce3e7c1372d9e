#pragma once
// The string tables as Qt text.

#include <QString>

// Text of string `id` in the interface language (empty when the tables lack it).
QString LoadQString(int id);
