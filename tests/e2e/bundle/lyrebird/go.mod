module lyrebird

go 1.19
