#pragma once

class RomList;

// The built-in table of the 1771 supported ROM sets. Its source file is generated from
// catalogue/romsets.tsv by tools/generate-rom-definitions.sh.
class RomDefinitions {
public:
    // Adds every set to `romList` in the table's order, then finalizes it. Call it once,
    // on an empty catalogue.
    static void PopulateRomList(RomList& romList);
};
