#include "pc/memory.h"

namespace pc {

Memory& Memory::instance() {
    static Memory* m = new Memory();  // never destroyed: host pointers into it outlive statics
    return *m;
}

}  // namespace pc
