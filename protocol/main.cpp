// Program entry.  The protocols are not wired in yet: this prints what was built.
#include <cstdio>

#include "protocol/texts.h"

int main() {
    std::printf("%s 3.2.1 %s%s by %s\n", Velmar::ProductName.c_str(), Velmar::BuildVariant.c_str(),
                Velmar::buildFeatures(), Velmar::AuthorName.c_str());
    return 0;
}
