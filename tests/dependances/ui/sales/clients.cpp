// A module that reads another module's table by its name.
const char* const SQL =
    "SELECT client FROM \"donnees_kobel_durim_ventes_v1\"";
