<GameFile>
  <PropertyGroup Name="scene" Type="Node" Version="3.10.0.0" />
  <Content ctype="GameProjectContent">
    <Content>
      <ObjectData Name="deepRoot" ctype="GameNodeObjectData">
        <Children>
          <AbstractNodeData Name="d1" ctype="SingleNodeObjectData">
            <Children>
              <AbstractNodeData Name="d2" ctype="SingleNodeObjectData">
                <Children>
                  <AbstractNodeData Name="d3" ctype="SingleNodeObjectData">
                    <Children>
                      <AbstractNodeData Name="d4" ctype="SingleNodeObjectData">
                        <Children>
                          <AbstractNodeData Name="d5" ctype="SingleNodeObjectData">
                            <Children>
                              <AbstractNodeData Name="d6" ctype="SingleNodeObjectData">
                                <Children>
                                  <AbstractNodeData Name="d7" ctype="SingleNodeObjectData">
                                    <Children>
                                      <AbstractNodeData Name="d8" ctype="SingleNodeObjectData">
                                        <Children>
                                          <AbstractNodeData Name="d9" ctype="SingleNodeObjectData">
                                            <Children>
                                              <AbstractNodeData Name="d10" ctype="SingleNodeObjectData">
                                                <Children>
                                                  <AbstractNodeData Name="d11" ctype="SingleNodeObjectData">
                                                    <Children>
                                                      <AbstractNodeData Name="d12" ctype="SingleNodeObjectData">
                                                        <Children>
                                                          <AbstractNodeData Name="d13" ctype="SingleNodeObjectData">
                                                            <Children>
                                                              <AbstractNodeData Name="d14" ctype="SingleNodeObjectData">
                                                                <Children>
                                                                  <AbstractNodeData Name="d15" ctype="SingleNodeObjectData">
                                                                    <Children>
                                                                      <AbstractNodeData Name="d16" ctype="SingleNodeObjectData">
                                                                        <Children>
                                                                          <AbstractNodeData Name="d17" ctype="SingleNodeObjectData">
                                                                            <Children>
                                                                              <AbstractNodeData Name="d18" ctype="SingleNodeObjectData">
                                                                                <Children>
                                                                                  <AbstractNodeData Name="d19" ctype="SingleNodeObjectData">
                                                                                    <Children>
                                                                                      <AbstractNodeData Name="d20" ctype="SingleNodeObjectData">
                                                                                        <Children>
                                                                                          <AbstractNodeData Name="d21" ctype="SingleNodeObjectData">
                                                                                            <Children>
                                                                                              <AbstractNodeData Name="d22" ctype="SingleNodeObjectData">
                                                                                                <Children>
                                                                                                  <AbstractNodeData Name="d23" ctype="SingleNodeObjectData">
                                                                                                    <Children>
                                                                                                      <AbstractNodeData Name="d24" ctype="SingleNodeObjectData">
                                                                                                        <Children>
                                                                                                          <AbstractNodeData Name="d25" ctype="SingleNodeObjectData">
                                                                                                            <Children>
                                                                                                              <AbstractNodeData Name="d26" ctype="SingleNodeObjectData">
                                                                                                                <Children>
                                                                                                                  <AbstractNodeData Name="d27" ctype="SingleNodeObjectData">
                                                                                                                    <Children>
                                                                                                                      <AbstractNodeData Name="d28" ctype="SingleNodeObjectData">
                                                                                                                        <Children>
                                                                                                                          <AbstractNodeData Name="d29" ctype="SingleNodeObjectData">
                                                                                                                            <Children>
                                                                                                                              <AbstractNodeData Name="d30" ctype="SingleNodeObjectData">
                                                                                                                                <Children>
                                                                                                                                  <AbstractNodeData Name="d31" ctype="SingleNodeObjectData">
                                                                                                                                    <Children>
                                                                                                                                      <AbstractNodeData Name="d32" ctype="SingleNodeObjectData">
                                                                                                                                        <Children>
                                                                                                                                          <AbstractNodeData Name="d33" ctype="SingleNodeObjectData">
                                                                                                                                            <Children>
                                                                                                                                              <AbstractNodeData Name="d34" ctype="SingleNodeObjectData">
                                                                                                                                                <Children>
                                                                                                                                                  <AbstractNodeData Name="d35" ctype="SingleNodeObjectData">
                                                                                                                                                    <Children>
                                                                                                                                                      <AbstractNodeData Name="d36" ctype="SingleNodeObjectData">
                                                                                                                                                        <Children>
                                                                                                                                                          <AbstractNodeData Name="d37" ctype="SingleNodeObjectData">
                                                                                                                                                            <Children>
                                                                                                                                                              <AbstractNodeData Name="d38" ctype="SingleNodeObjectData">
                                                                                                                                                                <Children>
                                                                                                                                                                  <AbstractNodeData Name="d39" ctype="SingleNodeObjectData">
                                                                                                                                                                    <Children>
                                                                                                                                                                      <AbstractNodeData Name="d40" ctype="SingleNodeObjectData">
                                                                                                                                                                        <Children>
                                                                                                                                                                          <AbstractNodeData Name="d41" ctype="SingleNodeObjectData">
                                                                                                                                                                            <Children>
                                                                                                                                                                              <AbstractNodeData Name="d42" ctype="SingleNodeObjectData">
                                                                                                                                                                                <Children>
                                                                                                                                                                                  <AbstractNodeData Name="d43" ctype="SingleNodeObjectData">
                                                                                                                                                                                    <Children>
                                                                                                                                                                                      <AbstractNodeData Name="d44" ctype="SingleNodeObjectData">
                                                                                                                                                                                        <Children>
                                                                                                                                                                                          <AbstractNodeData Name="d45" ctype="SingleNodeObjectData">
                                                                                                                                                                                            <Children>
                                                                                                                                                                                              <AbstractNodeData Name="d46" ctype="SingleNodeObjectData">
                                                                                                                                                                                                <Children>
                                                                                                                                                                                                  <AbstractNodeData Name="d47" ctype="SingleNodeObjectData">
                                                                                                                                                                                                    <Children>
                                                                                                                                                                                                      <AbstractNodeData Name="d48" ctype="SingleNodeObjectData">
                                                                                                                                                                                                        <Children>
                                                                                                                                                                                                          <AbstractNodeData Name="d49" ctype="SingleNodeObjectData">
                                                                                                                                                                                                            <Children>
                                                                                                                                                                                                              <AbstractNodeData Name="d50" ctype="SingleNodeObjectData">
                                                                                                                                                                                                                <Children>
                                                                                                                                                                                                                  <AbstractNodeData Name="d51" ctype="SingleNodeObjectData">
                                                                                                                                                                                                                    <Children>
                                                                                                                                                                                                                      <AbstractNodeData Name="d52" ctype="SingleNodeObjectData">
                                                                                                                                                                                                                        <Children>
                                                                                                                                                                                                                          <AbstractNodeData Name="d53" ctype="SingleNodeObjectData">
                                                                                                                                                                                                                            <Children>
                                                                                                                                                                                                                              <AbstractNodeData Name="d54" ctype="SingleNodeObjectData">
                                                                                                                                                                                                                                <Children>
                                                                                                                                                                                                                                  <AbstractNodeData Name="d55" ctype="SingleNodeObjectData">
                                                                                                                                                                                                                                    <Children>
                                                                                                                                                                                                                                      <AbstractNodeData Name="d56" ctype="SingleNodeObjectData">
                                                                                                                                                                                                                                        <Children>
                                                                                                                                                                                                                                          <AbstractNodeData Name="d57" ctype="SingleNodeObjectData">
                                                                                                                                                                                                                                            <Children>
                                                                                                                                                                                                                                              <AbstractNodeData Name="d58" ctype="SingleNodeObjectData">
                                                                                                                                                                                                                                                <Children>
                                                                                                                                                                                                                                                  <AbstractNodeData Name="d59" ctype="SingleNodeObjectData">
                                                                                                                                                                                                                                                    <Children>
                                                                                                                                                                                                                                                      <AbstractNodeData Name="d60" ctype="SingleNodeObjectData" />
                                                                                                                                                                                                                                                    </Children>
                                                                                                                                                                                                                                                  </AbstractNodeData>
                                                                                                                                                                                                                                                </Children>
                                                                                                                                                                                                                                              </AbstractNodeData>
                                                                                                                                                                                                                                            </Children>
                                                                                                                                                                                                                                          </AbstractNodeData>
                                                                                                                                                                                                                                        </Children>
                                                                                                                                                                                                                                      </AbstractNodeData>
                                                                                                                                                                                                                                    </Children>
                                                                                                                                                                                                                                  </AbstractNodeData>
                                                                                                                                                                                                                                </Children>
                                                                                                                                                                                                                              </AbstractNodeData>
                                                                                                                                                                                                                            </Children>
                                                                                                                                                                                                                          </AbstractNodeData>
                                                                                                                                                                                                                        </Children>
                                                                                                                                                                                                                      </AbstractNodeData>
                                                                                                                                                                                                                    </Children>
                                                                                                                                                                                                                  </AbstractNodeData>
                                                                                                                                                                                                                </Children>
                                                                                                                                                                                                              </AbstractNodeData>
                                                                                                                                                                                                            </Children>
                                                                                                                                                                                                          </AbstractNodeData>
                                                                                                                                                                                                        </Children>
                                                                                                                                                                                                      </AbstractNodeData>
                                                                                                                                                                                                    </Children>
                                                                                                                                                                                                  </AbstractNodeData>
                                                                                                                                                                                                </Children>
                                                                                                                                                                                              </AbstractNodeData>
                                                                                                                                                                                            </Children>
                                                                                                                                                                                          </AbstractNodeData>
                                                                                                                                                                                        </Children>
                                                                                                                                                                                      </AbstractNodeData>
                                                                                                                                                                                    </Children>
                                                                                                                                                                                  </AbstractNodeData>
                                                                                                                                                                                </Children>
                                                                                                                                                                              </AbstractNodeData>
                                                                                                                                                                            </Children>
                                                                                                                                                                          </AbstractNodeData>
                                                                                                                                                                        </Children>
                                                                                                                                                                      </AbstractNodeData>
                                                                                                                                                                    </Children>
                                                                                                                                                                  </AbstractNodeData>
                                                                                                                                                                </Children>
                                                                                                                                                              </AbstractNodeData>
                                                                                                                                                            </Children>
                                                                                                                                                          </AbstractNodeData>
                                                                                                                                                        </Children>
                                                                                                                                                      </AbstractNodeData>
                                                                                                                                                    </Children>
                                                                                                                                                  </AbstractNodeData>
                                                                                                                                                </Children>
                                                                                                                                              </AbstractNodeData>
                                                                                                                                            </Children>
                                                                                                                                          </AbstractNodeData>
                                                                                                                                        </Children>
                                                                                                                                      </AbstractNodeData>
                                                                                                                                    </Children>
                                                                                                                                  </AbstractNodeData>
                                                                                                                                </Children>
                                                                                                                              </AbstractNodeData>
                                                                                                                            </Children>
                                                                                                                          </AbstractNodeData>
                                                                                                                        </Children>
                                                                                                                      </AbstractNodeData>
                                                                                                                    </Children>
                                                                                                                  </AbstractNodeData>
                                                                                                                </Children>
                                                                                                              </AbstractNodeData>
                                                                                                            </Children>
                                                                                                          </AbstractNodeData>
                                                                                                        </Children>
                                                                                                      </AbstractNodeData>
                                                                                                    </Children>
                                                                                                  </AbstractNodeData>
                                                                                                </Children>
                                                                                              </AbstractNodeData>
                                                                                            </Children>
                                                                                          </AbstractNodeData>
                                                                                        </Children>
                                                                                      </AbstractNodeData>
                                                                                    </Children>
                                                                                  </AbstractNodeData>
                                                                                </Children>
                                                                              </AbstractNodeData>
                                                                            </Children>
                                                                          </AbstractNodeData>
                                                                        </Children>
                                                                      </AbstractNodeData>
                                                                    </Children>
                                                                  </AbstractNodeData>
                                                                </Children>
                                                              </AbstractNodeData>
                                                            </Children>
                                                          </AbstractNodeData>
                                                        </Children>
                                                      </AbstractNodeData>
                                                    </Children>
                                                  </AbstractNodeData>
                                                </Children>
                                              </AbstractNodeData>
                                            </Children>
                                          </AbstractNodeData>
                                        </Children>
                                      </AbstractNodeData>
                                    </Children>
                                  </AbstractNodeData>
                                </Children>
                              </AbstractNodeData>
                            </Children>
                          </AbstractNodeData>
                        </Children>
                      </AbstractNodeData>
                    </Children>
                  </AbstractNodeData>
                </Children>
              </AbstractNodeData>
            </Children>
          </AbstractNodeData>
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>
