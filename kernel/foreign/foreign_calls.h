// Foreign subprogram calls: shared libraries named by the design, opened
// once per program run, and the binding of call sites to their routines.
#pragma once

// One open library; the cache lists them newest first.
struct foreign_library {
    char* name;
    void* handle;
    foreign_library* next;
};

struct ForeignState {
    foreign_library* libraries = nullptr;
};

// The cache record of a library, opened under the name as given when it is
// new; null (after printing the loader's reason) when it cannot be opened.
foreign_library* open_foreign_library(const char* name);
void* foreign_symbol(const foreign_library* library, const char* name);
