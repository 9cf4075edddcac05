#pragma once
// The one path separator of the system. Every helper that splits or joins
// paths uses these; '\' is an ordinary file-name character on this platform.
constexpr char kPathSeparator = '/';
constexpr char16_t kPathSeparatorW = u'/';
