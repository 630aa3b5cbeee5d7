// The picture as it is, texel for texel.
void main()
{
    fragColor = vec4(texture(u_texture, v_uv).rgb, 1.0) * u_color;
}
