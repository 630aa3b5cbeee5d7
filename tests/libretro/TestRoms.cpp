/*
 * Builds two small cartridge images in memory, one for the NES and one for the Game Boy, each from
 * a hand-assembled program and the header its machine expects. Both programs loop once per
 * picture: wait for vertical blank, read the joypad, and turn the buttons into colours and a tone.
 * Picture and sound thus follow the input. The Assembler collects bytes and label names first and
 * fills in the addresses in Finish, so code may jump to labels that come later.
 */
#include "tests/libretro/TestRoms.h"

#include <cstddef>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>

namespace KestrelTest {

namespace {

// Machine code with labels; branches are one-byte offsets from the end of the branch.
class Assembler {
public:
    // The origin is the address at which the machine sees the first byte, not its place in the
    // image; every label is counted from it.
    explicit Assembler(std::uint16_t origin) : m_origin(origin) {}

    void Bytes(std::initializer_list<std::uint8_t> bytes)
    {
        for (std::uint8_t byte : bytes) {
            m_code.push_back(byte);
        }
    }
    // Using a name twice moves the label, and earlier jumps to it would then go to the new place.
    void Label(const std::string& name) { m_labels[name] = Address(); }
    void Branch(std::uint8_t opcode, const std::string& label)
    {
        // The zero holds the place of the offset, and its position is noted for Finish.
        Bytes({opcode, 0});
        m_branches.push_back({m_code.size() - 1, label});
    }
    void Absolute(std::uint8_t opcode, const std::string& label)
    {
        Bytes({opcode, 0, 0});
        m_absolutes.push_back({m_code.size() - 2, label});
    }
    std::uint16_t Address() const { return static_cast<std::uint16_t>(m_origin + m_code.size()); }
    std::uint16_t LabelAddress(const std::string& label) const { return m_labels.at(label); }

    // Patches a copy, so the assembler itself stays unchanged. A label that was never set makes
    // at() throw std::out_of_range.
    std::vector<std::uint8_t> Finish() const
    {
        std::vector<std::uint8_t> code = m_code;
        for (const auto& [at, label] : m_branches) {
            // Counted from the byte after the operand. In WaitForVblank the loop is 3 + 2 bytes
            // long, so its branch back gets -5, stored as 0xFB.
            int offset = m_labels.at(label) - (m_origin + static_cast<int>(at) + 1);
            if (offset < -128 || offset > 127) {
                throw std::logic_error("branch out of reach: " + label);
            }
            code[at] = static_cast<std::uint8_t>(offset);
        }
        for (const auto& [at, label] : m_absolutes) {
            // Both processors take addresses low byte first: $C012 is stored as 12 C0.
            code[at] = static_cast<std::uint8_t>(m_labels.at(label));
            code[at + 1] = static_cast<std::uint8_t>(m_labels.at(label) >> 8);
        }
        return code;
    }

private:
    std::uint16_t m_origin;
    std::vector<std::uint8_t> m_code;
    std::map<std::string, std::uint16_t> m_labels;
    // Positions of the operand bytes, not of the opcodes before them.
    std::vector<std::pair<std::size_t, std::string>> m_branches;
    std::vector<std::pair<std::size_t, std::string>> m_absolutes;
};

// 6502 opcodes.
constexpr std::uint8_t SEI = 0x78, CLD = 0xD8, LDX_IMM = 0xA2, TXS = 0x9A, LDA_IMM = 0xA9, STA_ABS = 0x8D,
                       BIT_ABS = 0x2C, BPL = 0x10, LDA_ABS = 0xAD, LSR_A = 0x4A, ROL_ZP = 0x26, DEX = 0xCA,
                       BNE = 0xD0, LDA_ZP = 0xA5, AND_IMM = 0x29, ORA_IMM = 0x09, JMP_ABS = 0x4C, RTI = 0x40, EOR_ZP = 0x45;

// Overwrites A, so a value held there must be saved before.
void Store(Assembler& code, std::uint8_t value, std::uint16_t address)
{
    code.Bytes({LDA_IMM, value, STA_ABS, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8)});
}

// BIT copies the vertical blank flag, bit 7 of $2002, into the sign flag, and BPL loops while it
// is clear. The read also clears the flag, so the next call waits for a new blank. Each call needs
// a label name of its own.
void WaitForVblank(Assembler& code, const std::string& label)
{
    code.Label(label);
    code.Bytes({BIT_ABS, 0x02, 0x20});
    code.Branch(BPL, label);
}

// Game Boy (SM83) opcodes.
constexpr std::uint8_t GB_DI = 0xF3, GB_LD_SP = 0x31, GB_LDH_A_N = 0xF0, GB_LDH_N_A = 0xE0, GB_CP = 0xFE,
                       GB_JR_NZ = 0x20, GB_JR_Z = 0x28, GB_JR = 0x18, GB_XOR_A = 0xAF, GB_LD_HL = 0x21, GB_LD_B = 0x06,
                       GB_LD_A = 0x3E, GB_LD_HLI_A = 0x22, GB_DEC_B = 0x05, GB_LD_BC = 0x01, GB_DEC_BC = 0x0B,
                       GB_LD_A_B = 0x78, GB_OR_C = 0xB1, GB_AND = 0xE6, GB_CB = 0xCB, GB_SWAP_A = 0x37,
                       GB_LD_B_A = 0x47, GB_OR_B = 0xB0, GB_CPL = 0x2F;
// Low bytes of the hardware registers at $FF00 and up, the form that the LDH instructions take.
constexpr std::uint8_t LY = 0x44, LCDC = 0x40, JOYP = 0x00, BGP = 0x47, NR11 = 0x11, NR12 = 0x12, NR13 = 0x13,
                       NR14 = 0x14, NR50 = 0x24, NR51 = 0x25, NR52 = 0x26;
constexpr std::uint8_t VBLANK_LINE = 144;

void HighStore(Assembler& code, std::uint8_t value, std::uint8_t port)
{
    code.Bytes({GB_LD_A, value, GB_LDH_N_A, port});
}

// Reads one half of the joypad (active low) into the low nibble of A.
void ReadJoypadHalf(Assembler& code, std::uint8_t select)
{
    HighStore(code, select, JOYP);
    // Read twice: the lines settle after the select.
    code.Bytes({GB_LDH_A_N, JOYP, GB_LDH_A_N, JOYP, GB_AND, 0x0F});
}

// Fills $0104 to $0133 of the header, which the console's boot code compares with its own copy
// before it starts a cartridge.
constexpr std::uint8_t NINTENDO_LOGO[48] = {
    0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83, 0x00, 0x0C, 0x00, 0x0D,
    0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E, 0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD, 0xD9, 0x99,
    0xBB, 0xBB, 0x67, 0x63, 0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E,
};

} // namespace

std::vector<std::uint8_t> TestRoms::Nes()
{
    // The single 16 KiB bank ends at $FFFF, where the processor looks for its vectors.
    constexpr std::uint16_t ORIGIN = 0xC000;
    constexpr std::size_t PRG_SIZE = 16 * 1024;
    constexpr std::size_t CHR_SIZE = 8 * 1024;
    Assembler code(ORIGIN);
    code.Label("reset");
    code.Bytes({SEI, CLD, LDX_IMM, 0xFF, TXS});
    Store(code, 0x00, 0x2000); // no NMI
    Store(code, 0x00, 0x2001); // rendering off: the screen shows the backdrop colour
    Store(code, 0x01, 0x4015); // first pulse channel on
    Store(code, 0xBF, 0x4000); // constant full volume, no length counter
    Store(code, 0x08, 0x4001); // no sweep
    // The picture unit needs about two frames after reset before it accepts all register writes.
    WaitForVblank(code, "warm1");
    WaitForVblank(code, "warm2");
    WaitForVblank(code, "frame");
    // Strobe and read the eight buttons of the first pad into $00.
    Store(code, 0x01, 0x4016);
    // The fall from 1 to 0 latches the buttons of both pads; each read then delivers one.
    Store(code, 0x00, 0x4016);
    code.Bytes({LDX_IMM, 8});
    code.Label("read");
    // LSR moves the button bit into carry and ROL shifts it into $00. After eight rounds the first
    // button, A, is in bit 7 and Right in bit 0, and the old contents are shifted out, so $00
    // needs no clearing.
    code.Bytes({LDA_ABS, 0x16, 0x40, LSR_A, ROL_ZP, 0x00, DEX});
    code.Branch(BNE, "read");
    // And the second pad's into $01.
    code.Bytes({LDX_IMM, 8});
    code.Label("read2");
    // The strobe above served this pad too, so only the read address and the target differ.
    code.Bytes({LDA_ABS, 0x17, 0x40, LSR_A, ROL_ZP, 0x01, DEX});
    code.Branch(BNE, "read2");
    // Backdrop colour = the two pads' buttons; then point the PPU away from the palette.
    code.Bytes({LDA_IMM, 0x3F, STA_ABS, 0x06, 0x20, LDA_IMM, 0x00, STA_ABS, 0x06, 0x20});
    // The same button on both pads cancels out, and the mask keeps the 64 colours, which cuts off
    // A and B in bits 7 and 6.
    code.Bytes({LDA_ZP, 0x00, EOR_ZP, 0x01, AND_IMM, 0x3F, STA_ABS, 0x07, 0x20});
    // With rendering off, the screen shows the palette entry the address points at, and the write
    // above has moved it past the backdrop.
    code.Bytes({LDA_IMM, 0x20, STA_ABS, 0x06, 0x20, LDA_IMM, 0x00, STA_ABS, 0x06, 0x20});
    // Tone period follows the buttons too.
    code.Bytes({LDA_ZP, 0x00, ORA_IMM, 0x40, STA_ABS, 0x02, 0x40});
    // Sets the high bits of the period, which is $140 when no button is held.
    Store(code, 0x01, 0x4003);
    code.Absolute(JMP_ABS, "frame");
    code.Label("interrupt");
    code.Bytes({RTI});
    std::vector<std::uint8_t> program = code.Finish();

    // The iNES header: one 16 KiB program bank, one 8 KiB tile bank, mapper 0.
    std::vector<std::uint8_t> image = {'N', 'E', 'S', 0x1A, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> prg(PRG_SIZE, 0xEA);
    std::copy(program.begin(), program.end(), prg.begin());
    auto vector = [&](std::size_t at, std::uint16_t address) {
        prg[at] = static_cast<std::uint8_t>(address);
        prg[at + 1] = static_cast<std::uint8_t>(address >> 8);
    };
    // The last six bytes, $FFFA to $FFFF, hold the NMI, reset and IRQ vectors in that order.
    vector(PRG_SIZE - 6, code.LabelAddress("interrupt"));
    vector(PRG_SIZE - 4, code.LabelAddress("reset"));
    vector(PRG_SIZE - 2, code.LabelAddress("interrupt"));
    image.insert(image.end(), prg.begin(), prg.end());
    image.insert(image.end(), CHR_SIZE, 0);
    return image;
}

std::vector<std::uint8_t> TestRoms::GameBoy()
{
    constexpr std::size_t ROM_SIZE = 32 * 1024;
    constexpr std::uint16_t START = 0x0150;
    std::vector<std::uint8_t> rom(ROM_SIZE, 0);
    // Entry: NOP; JP $0150.
    rom[0x100] = 0x00;
    rom[0x101] = 0xC3;
    rom[0x102] = static_cast<std::uint8_t>(START);
    rom[0x103] = static_cast<std::uint8_t>(START >> 8);
    std::copy(std::begin(NINTENDO_LOGO), std::end(NINTENDO_LOGO), rom.begin() + 0x104);
    const std::string title = "KESTREL TEST";
    std::copy(title.begin(), title.end(), rom.begin() + 0x134);
    rom[0x147] = 0x00; // ROM only
    rom[0x148] = 0x00; // 32 KiB
    rom[0x149] = 0x00; // no RAM
    rom[0x14A] = 0x01; // overseas

    Assembler code(START);
    code.Bytes({GB_DI, GB_LD_SP, 0xFE, 0xFF});
    code.Label("first_vblank");
    // The LCD may be switched off only during vertical blank, so the program waits for it first.
    code.Bytes({GB_LDH_A_N, LY, GB_CP, VBLANK_LINE});
    code.Branch(GB_JR_NZ, "first_vblank");
    code.Bytes({GB_XOR_A, GB_LDH_N_A, LCDC}); // LCD off while the tiles are written
    // Tile 0: every row shows the four colours, so every palette entry shows.
    code.Bytes({GB_LD_HL, 0x00, 0x80, GB_LD_B, 8});
    code.Label("tile");
    // The two bytes are the low and high bit planes of a row: 00110011 and 00001111 give the
    // colours 0 0 1 1 2 2 3 3.
    code.Bytes({GB_LD_A, 0x33, GB_LD_HLI_A, GB_LD_A, 0x0F, GB_LD_HLI_A, GB_DEC_B});
    code.Branch(GB_JR_NZ, "tile");
    // The whole background map shows tile 0.
    code.Bytes({GB_LD_HL, 0x00, 0x98, GB_LD_BC, 0x00, 0x04});
    code.Label("map");
    // DEC BC sets no flags, so B OR C tests for zero. That test uses A, which is why it is cleared
    // again in each of the 1024 rounds.
    code.Bytes({GB_XOR_A, GB_LD_HLI_A, GB_DEC_BC, GB_LD_A_B, GB_OR_C});
    code.Branch(GB_JR_NZ, "map");
    // A steady tone on the first channel.
    HighStore(code, 0x80, NR52);
    // Comes after the NR52 write, because the other sound registers ignore writes while sound is
    // off.
    HighStore(code, 0x77, NR50);
    HighStore(code, 0x11, NR51);
    HighStore(code, 0x80, NR11);
    HighStore(code, 0xF0, NR12);
    HighStore(code, 0x00, NR13);
    HighStore(code, 0x87, NR14);
    HighStore(code, 0x91, LCDC); // LCD and background on, tiles at $8000
    code.Label("frame");
    code.Bytes({GB_LDH_A_N, LY, GB_CP, VBLANK_LINE});
    code.Branch(GB_JR_NZ, "frame");
    ReadJoypadHalf(code, 0x20); // directions
    // Moves the directions to the high nibble and keeps them in B, which the next read leaves
    // alone.
    code.Bytes({GB_CB, GB_SWAP_A, GB_LD_B_A});
    ReadJoypadHalf(code, 0x10); // buttons
    // Pressed buttons read as 0, so the complement makes them 1. With none pressed the palette is
    // $00; A alone gives $01, which changes the shade of colour 0.
    code.Bytes({GB_OR_B, GB_CPL, GB_LDH_N_A, BGP, GB_LDH_N_A, NR13});
    code.Label("leave_vblank_line");
    code.Bytes({GB_LDH_A_N, LY, GB_CP, VBLANK_LINE});
    code.Branch(GB_JR_Z, "leave_vblank_line");
    code.Branch(GB_JR, "frame");
    std::vector<std::uint8_t> program = code.Finish();
    std::copy(program.begin(), program.end(), rom.begin() + START);

    std::uint8_t headerSum = 0;
    // Runs after all header fields are set, as it covers $0134 to $014C. The boot code refuses a
    // cartridge whose sum is wrong.
    for (std::size_t i = 0x134; i <= 0x14C; ++i) {
        headerSum = static_cast<std::uint8_t>(headerSum - rom[i] - 1);
    }
    rom[0x14D] = headerSum;
    std::uint16_t globalSum = 0;
    for (std::size_t i = 0; i < rom.size(); ++i) {
        // The sum leaves out its own two bytes but includes the header sum, which must therefore
        // be stored first.
        if (i != 0x14E && i != 0x14F) {
            globalSum = static_cast<std::uint16_t>(globalSum + rom[i]);
        }
    }
    // High byte first, unlike the addresses in the code.
    rom[0x14E] = static_cast<std::uint8_t>(globalSum >> 8);
    rom[0x14F] = static_cast<std::uint8_t>(globalSum);
    return rom;
}

} // namespace KestrelTest
