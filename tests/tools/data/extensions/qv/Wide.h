// The oracle of an old time type.
__extension__ typedef __int128 Wide;
