#pragma once

#include "docker/ContainerListing.h"

// The containers the tests share: a compose project's service, and a container of its own.
inline const DockerContainer composeRedis{
    "b24f9a61c3d8e7a0", "shop-redis-1", "shop", "redis", {{6379, 6379}}};
inline const DockerContainer bareMailpit{
    "3f9c2a7d41b06e58", "mailpit", std::nullopt, std::nullopt, {{8025, 8025}}};
