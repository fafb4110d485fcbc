#include "pc/optical/resident_stub.h"

namespace pc::optical {

void writeStub(std::string_view signature) {
    Memory& m = memory();
    uint32_t at = linearOf(kDriverEntry);
    // JMP SHORT over the text to a far return; the emulated PC runs the entry natively,
    // but the bytes are what a resident driver's first bytes look like.
    uint32_t afterText = at + kSignatureOffset + static_cast<uint32_t>(signature.size()) + 1;
    m.write8(at, 0xEB);
    m.write8(at + 1, static_cast<uint8_t>(afterText - (at + 2)));
    m.write8(at + 2, 0x90);
    for (size_t i = 0; i < signature.size(); ++i)
        m.write8(at + kSignatureOffset + static_cast<uint32_t>(i),
                 static_cast<uint8_t>(signature[i]));
    m.write8(afterText - 1, 0);
    m.write8(afterText, 0xCB);  // RETF
}

void setEntryPointer(FarAddress entry) {
    memory().writeFar(linearOf({map::kDriverEntryPointer, map::kBiosData}), entry);
}

}  // namespace pc::optical
