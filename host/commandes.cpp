// Host command table: placeholder until the commands are written.
